local n = tonumber(arg[1])
local c0 = os.clock()
local names = {[0] = "red", "green", "blue", "cyan", "grey"}
local s = 0
for i = 0, n - 1 do
  local v = names[i % 5]
  if v == "red" then s = s + 1
  elseif v == "green" then s = s + 2
  elseif v == "blue" then s = s + 3
  elseif v == "cyan" then s = s + 4
  else s = s + 5 end
end
print("result=" .. (os.clock() - c0))
