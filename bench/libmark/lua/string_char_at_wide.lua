-- Lua's strings are bytes: utf8.offset finds each character from the last one, as a walk would.
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local s = string.rep("a\u{e9}\u{20ac}bcdefghi", n // 10)
  local k = 0
  local i, at = 1, 1
  local len = utf8.len(s)
  while i <= len do
    local nxt = utf8.offset(s, 2, at)
    local c = string.sub(s, at, nxt - 1)
    if c == "\u{20ac}" then k = k + 1 end
    at = nxt
    i = i + 1
  end
end
print("result=" .. (os.clock() - c0))
