local cjson = require "cjson"
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local items = {}
  for i = 0, n - 1 do items[#items + 1] = {a = i, b = "x"} end
  local text = cjson.encode({items = items})
  items = nil
  local back = cjson.decode(text)
end
print("result=" .. (os.clock() - c0))
