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
     7   0.00
! damping
-1
this line is never read: 1x2 !
