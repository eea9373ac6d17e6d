local cjson = require "cjson"
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local players = {}
  for i = 0, n - 1 do
    players[#players + 1] = {name = "player" .. i, score = i % 100, pos = {x = i % 800, y = i % 600},
                             tags = {1, i % 5, 3}}
  end
  local text = cjson.encode({players = players})
  local length = #text
end
print("result=" .. (os.clock() - c0))
