@echo off
rem The check predicts the stop of a run at a name Windows cannot create, and names the character
stackgen --check question.ctl > report.txt
echo status %ERRORLEVEL%
find "Windows allows" < report.txt
stackgen --check tab.ctl > report.txt
echo status %ERRORLEVEL%
find "Windows allows" < report.txt
stackgen --check model_bar.ctl > report.txt
echo status %ERRORLEVEL%
find "Windows allows" < report.txt
del report.txt
rem The summary gives the line the status of the stop; --strict converts nothing
stackgen --summary question.ctl > nul
echo status %ERRORLEVEL%
stackgen --strict question.ctl 2> report.txt
echo status %ERRORLEVEL%
find "Windows allows" < report.txt
del report.txt
exit /b 0
