local cjson = require "cjson"
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local records = {}
  for i = 0, n - 1 do
    records[#records + 1] = {id = i, name = "name" .. i, x = i * 0.5, y = i * 2, active = 1}
  end
  local text = cjson.encode({records = records})
  local back = cjson.decode(text)
end
print("result=" .. (os.clock() - c0))
