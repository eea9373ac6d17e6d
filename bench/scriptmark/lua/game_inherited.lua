local n = tonumber(arg[1])
-- Objects with parents, each user event a handler that calls its parent's first.
local base = {events = {}}
local mid = {parent = base, events = {}}
local leaf = {parent = mid, events = {}}
base.events[12] = function(self) self.hits = self.hits + 1 end
mid.events[12] = function(self)
  base.events[12](self)
  self.x = self.x + 1
end
leaf.events[12] = function(self)
  mid.events[12](self)
  if self.x > 800 then self.x = self.x - 800 end
end
local function is_ancestor(object, parent)
  local o = object.parent
  while o do
    if o == parent then return true end
    o = o.parent
  end
  return false
end
local function perform(self, number)
  local o = self.object
  while o do
    local handler = o.events[number]
    if handler then return handler(self) end
    o = o.parent
  end
end
local list = {}
for i = 0, n - 1 do
  list[#list + 1] = {object = leaf, x = (i * 37) % 800, y = (i * 91) % 600, hits = 0}
  if i % 2 == 0 then list[#list + 1] = {object = mid, x = i % 800, y = 0, hits = 0} end
end
local c0 = os.clock()
for r = 1, 10 do
  for _, self in ipairs(list) do perform(self, 12) end
end
local s = #list
for _, self in ipairs(list) do
  if is_ancestor(self.object, base) then s = s + self.hits + self.x end
end
print("result=" .. (os.clock() - c0))
