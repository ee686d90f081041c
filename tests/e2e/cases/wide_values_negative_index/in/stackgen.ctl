! model file
model.txt
! output file
stackgen.out
! x
  First title  
! title 2
Second title
! pair 1
123456 1234567.0
! parameter 2
10000
! layer index, third value
    -3
! damping
-1
this line is never read: 1x2 !
