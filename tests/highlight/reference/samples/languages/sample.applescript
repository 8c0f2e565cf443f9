-- Greets the user
set userName to "Ana"
tell application "Finder"
	set fileCount to count of files of desktop
	display dialog "Hello, " & userName & "! You have " & fileCount & " files." buttons {"OK"} default button 1
end tell
on double(x)
	return x * 2
end double
repeat with i from 1 to 3
	log (double(i) as string)
end repeat
(* block
comment *)
if fileCount is greater than 10 then beep
