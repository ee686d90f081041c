@echo off
rem cmd leaves "*" and "?" to the program: in order, letter case aside; never site-d.ctlx
stackgen --summary *.ctl
echo status %ERRORLEVEL%
rem A folder before the pattern stays before each name
stackgen --summary sites\*.ctl
echo status %ERRORLEVEL%
rem Quoted, or matching nothing: the name as given, which does not exist
stackgen --summary "site-*.ctl" none*.ctl
echo status %ERRORLEVEL%
rem Each control file converted
stackgen site-?.ctl
echo status %ERRORLEVEL%
exit /b 0
