@echo off
rem With arguments, a name pasted at the prompt in double quotes (Explorer's "Copy as path") is the
rem name inside them
stackgen blank.ctl < typed.txt
echo status %ERRORLEVEL%
stackgen --check blank.ctl < typed.txt | find "model file my files"
rem Without arguments the program is as specified: the quotes are part of the name
stackgen < typed_control.txt
echo status %ERRORLEVEL%
exit /b 0
