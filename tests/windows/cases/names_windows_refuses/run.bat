@echo off
rem The check predicts the stop of a run at a name Windows cannot create, and names the character
stackgen --check question.ctl
echo status %ERRORLEVEL%
stackgen --check tab.ctl model_bar.ctl
echo status %ERRORLEVEL%
stackgen --summary question.ctl
echo status %ERRORLEVEL%
rem --strict converts nothing
stackgen --strict question.ctl
echo status %ERRORLEVEL%
exit /b 0
