@echo off
rem Slash-question-mark shows the help, as --help does (status 0); after -- it is a name
stackgen /? > help1.txt
echo status %ERRORLEVEL%
stackgen --help > help2.txt
find "usage: stackgen" help1.txt > nul
if errorlevel 1 (echo no help) else (echo the help)
for %%a in (help1.txt) do for %%b in (help2.txt) do if %%~za==%%~zb echo as long as that of --help
del help1.txt help2.txt
stackgen -- /?
echo status %ERRORLEVEL%
exit /b 0
