local cjson = require "cjson"
local n = tonumber(arg[1])
local c0 = os.clock()
local items = {}
for i = 0, n - 1 do items[#items + 1] = {a = i, b = "x"} end
local text = cjson.encode({items = items})
items = nil
local back = cjson.decode(text)
print("result=" .. (os.clock() - c0))
