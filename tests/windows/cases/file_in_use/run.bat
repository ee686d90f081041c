@echo off
rem A file that another program has open (hold_file: as Excel or an editor holds it) is named so
hold_file stackgen.out stackgen stackgen.ctl
echo output file in use: status %ERRORLEVEL%
hold_file model.txt stackgen stackgen.ctl
echo model file in use: status %ERRORLEVEL%
hold_file p.svg stackgen --check --svg p.svg stackgen.ctl > nul
echo picture in use: status %ERRORLEVEL%
rem The check predicts the conversion's refusal, also where the output is held for reading only
hold_file --read-share stackgen.out stackgen --check stackgen.ctl > report.txt
echo --check: status %ERRORLEVEL%
find "errno=139" < report.txt
del report.txt
rem Held for reading only, the model file is read all the same
hold_file --read-share model.txt stackgen stackgen.ctl
echo model file shared for reading: status %ERRORLEVEL%
exit /b 0
