! model file
model.txt
! output file
stackgen.out
! x
  First title  
! title 2
Second title
! pair 1
25 3.5
! parameter 2
0.5
! layer index, third value
 1    2.5
! damping
0.05
this line is never read: 1x2 !
