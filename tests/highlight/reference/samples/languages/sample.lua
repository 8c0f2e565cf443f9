-- A small module.
local M = {}
local fmt = string.format

--[[ long
comment ]]
function M.greet(name, ...)
  local args = {...}
  if #args > 0 and name ~= nil then
    return fmt("hi %s (%d)", name, #args)
  elseif not name then
    return nil
  end
  for i, v in ipairs(args) do print(i, v) end
  local s = [[long
string]] .. 'single' .. "double\n"
  return s, 0x10, 3.5e-2
end

local t = setmetatable({}, { __index = function(_, k) return k * 2 end })
goto done
::done::
return M
