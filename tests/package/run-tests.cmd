@echo off
rem Runs every test program of this package on this Windows machine,
rem elevated or not: one line per program, then a summary. Exit status 0
rem only when all passed. Each program's output goes to its .log here;
rem the tests write nothing else outside the temporary folders, and remove
rem what they made.
setlocal EnableDelayedExpansion
cd /d "%~dp0"
set failed=0
set passed=0
for %%p in (remover_unit_tests remover_e2e_tests remover_recipe_tests remover_nsis_tests) do (
    %%p.exe > %%p.log 2>&1
    if errorlevel 1 (
        echo failed: %%p, see %%p.log
        set /a failed+=1
    ) else (
        echo passed: %%p
        set /a passed+=1
    )
)
echo !passed! passed, !failed! failed
if !failed! neq 0 exit /b 1
exit /b 0
