local n = tonumber(arg[1])
-- An object's events as a table of handlers by number, performed on an instance by number.
local talk = {events = {}}
talk.events[10] = function(self) self.hits = self.hits + 1 end
talk.events[11] = function(self)
  self.x = self.x + self.vx
  if self.x > 800 then self.x = self.x - 800 end
end
local function perform(self, number)
  local handler = self.object.events[number]
  if handler then handler(self) end
end
local list = {}
for i = 0, n - 1 do
  list[#list + 1] = {object = talk, x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, hits = 0}
end
local c0 = os.clock()
local s = 0
for r = 1, 10 do
  for _, self in ipairs(list) do
    perform(self, 10)
    perform(self, 11)
  end
end
for _, self in ipairs(list) do s = s + self.hits + self.x end
print("result=" .. (os.clock() - c0))
