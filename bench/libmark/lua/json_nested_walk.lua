local cjson = require "cjson"
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local players = {}
for i = 0, n - 1 do
  players[#players + 1] = {name = "player" .. i, score = i % 100, pos = {x = i % 800, y = i % 600},
                           tags = {1, i % 5, 3}}
end
local reply = cjson.encode({players = players})
players = nil
local c0 = os.clock()
for run = 1, runs do
  local m = cjson.decode(reply)
  local l, s = m.players, 0
  for i = 1, #l do
    local p = l[i]
    s = s + p.score
    local q = p.pos
    s = s + q.x + q.y
    local t = p.tags
    for k = 1, #t do s = s + t[k] end
    s = s + #p.name
  end
end
print("result=" .. (os.clock() - c0))
