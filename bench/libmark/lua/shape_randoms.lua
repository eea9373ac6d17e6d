local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local function choose(...)
  local t = {...}
  return t[math.random(#t)]
end
local c0 = os.clock()
for run = 1, runs do
  local k = 0
  math.randomseed(1)
  for i = 0, n - 1 do k = k + math.random(0, 9) + (1 + math.random()) + choose(1, 2, 3) end
end
print("result=" .. (os.clock() - c0))
