@echo off
rem cmd leaves "*" and "?" to the program: in order, letter case aside; never site-d.ctlx
stackgen --summary *.ctl > sites.csv
echo status %ERRORLEVEL%
for /f "tokens=1 delims=," %%a in (sites.csv) do echo %%a
rem A folder before the pattern stays before each name
stackgen --summary sites\*.ctl > sites.csv
echo status %ERRORLEVEL%
for /f "tokens=1 delims=," %%a in (sites.csv) do echo %%a
rem Quoted, or matching nothing: the name as given, which does not exist
stackgen --summary "site-*.ctl" none*.ctl > sites.csv
echo status %ERRORLEVEL%
for /f "tokens=1 delims=," %%a in (sites.csv) do echo %%a
del sites.csv
rem Each control file converted
stackgen site-?.ctl
echo status %ERRORLEVEL%
exit /b 0
