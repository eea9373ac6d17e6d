local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local function count(sub, s)
    local c, at = 0, 1
    while true do
      local p = string.find(s, sub, at, true)
      if not p then return c end
      c, at = c + 1, p + #sub
    end
  end
  local function pos(sub, s) return string.find(s, sub, 1, true) or 0 end
  local function replace(s, sub, by)
    local p = string.find(s, sub, 1, true)
    if not p then return s end
    return string.sub(s, 1, p - 1) .. by .. string.sub(s, p + #sub)
  end
  local s = string.rep("ab,", n)
  local c = 0
  for k = 0, 9 do
    c = c + count(",", s)
    c = c + pos("zz", s)
    local t = replace(s, "b,", "x")
    c = c + #t
  end
end
print("result=" .. (os.clock() - c0))
