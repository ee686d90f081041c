Section 1: heading line without a mark
! model file, note 02
! model file, note 03
! model file, note 04
! model file, note 05
! model file, note 06
! model file, note 07
! model file, note 08
! model file, note 09
! model file, note 10
! model file, note 11
! model file, note 12
! model file, note 13
! model file, note 14
! model file, note 15
! model file, note 16
! model file, note 17
! model file, note 18
! model file, note 19
! model file, note 20
! model file, note 21
! model file, note 22
! model file, note 23
! model file, note 24
! model file, note 25
model.txt
! output file
stackgen.out
Section 3 heading
| copied line 02
| copied line 03
| copied line 04
| copied line 05
| copied line 06
| copied line 07
| copied line 08
| copied line 09
| copied line 10
| copied line 11
| copied line 12
| copied line 13
| copied line 14
| copied line 15
| copied line 16
| copied line 17
| copied line 18
| copied line 19
| copied line 20
| copied line 21
| copied line 22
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
