! model file
model.txt
! output file
stackgen.out
! x
  First title  
! title 2
