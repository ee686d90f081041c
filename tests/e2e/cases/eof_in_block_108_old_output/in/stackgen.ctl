! model file
model.txt
! output file
stackgen.out
! x
