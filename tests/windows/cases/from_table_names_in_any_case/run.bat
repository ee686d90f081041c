@echo off
rem Each name --from-table writes is held against every other before any is written, in either
rem letter case as Windows has them: nothing is written
stackgen --from-table t.csv m.txt --control M.TXT
echo status %ERRORLEVEL%
stackgen --from-table t.csv site.out --control SITE.ctl
echo status %ERRORLEVEL%
dir /b
exit /b 0
