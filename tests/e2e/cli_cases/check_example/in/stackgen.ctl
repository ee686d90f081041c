! stackgen control file: the example of the user's guide (docs/guide.md).
! Section 1: the model file to convert (its name, up to 60 characters)
model.txt
! Section 2: the output file (created, or overwritten, by stackgen)
stackgen.out
! First title. This block and those of the next four sections are copied into
! the output file, where they stand above the line they describe.
Site A: three soil layers over weathered rock
! Second title
Vs in km/s, density in g/cm3, damping as Q
! First parameter pair: an integer and a real
  2  0.50
! Second parameter: a real
  1.0
! Layer index (columns 2-6) and third value (columns 8-13); a third value of
! 0.00 or less keeps the one of the model file
     4   0.00
! Section 8: damping for every layer: a negative value keeps the model's
! values; 0.0 to 1.0 is 1/Q; above 1.0 is Q, written as 1/Q
-1
