@echo off
rem Files with the read-only attribute (attrib +r) are refused, left as they were, attribute kept
rem (the statuses and the files are pinned; the messages of the check's writers are their own)
attrib +r p.svg
attrib +r p.csv
attrib +r m.txt
stackgen --check --svg p.svg stackgen.ctl > nul 2> nul
echo --check --svg: status %ERRORLEVEL%
stackgen --check --table p.csv stackgen.ctl > nul 2> nul
echo --check --table: status %ERRORLEVEL%
stackgen --from-table t.csv m.txt 2> nul
echo --from-table: status %ERRORLEVEL%
attrib +r stackgen.out
stackgen stackgen.ctl
echo the conversion: status %ERRORLEVEL%
rem The check predicts the conversion's refusal
stackgen --check stackgen.ctl > report.txt
echo --check: status %ERRORLEVEL%
find "errno=13" < report.txt
del report.txt
for %%f in (p.svg p.csv m.txt stackgen.out) do echo %%f %%~af
dir /b *.tmp 2>nul
attrib -r p.svg
attrib -r p.csv
attrib -r m.txt
attrib -r stackgen.out
exit /b 0
