@echo off
REM Builds the project.
setlocal enabledelayedexpansion
set "OUT=%~dp0build"
if not exist "%OUT%" mkdir "%OUT%"
for %%f in (*.c) do (
    echo Compiling %%f
    cl /nologo /c %%f /Fo"%OUT%\%%~nf.obj" || goto :error
)
:: another comment
call :done 0
goto :eof
:error
echo Failed with !errorlevel! 1>&2
exit /b 1
:done
echo Done %1
