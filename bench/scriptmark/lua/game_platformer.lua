local n = tonumber(arg[1])
-- Boxes of 16 x 16 from their top left corner: walls in a list, movers tested against every wall.
local walls = {}
for i = 0, 49 do walls[#walls + 1] = {x = i * 16, y = 584} end
for i = 0, 49 do walls[#walls + 1] = {x = (i * 97) % 784, y = 300 + (i * 53) % 260} end
local function free(px, py)
  for _, w in ipairs(walls) do
    if px < w.x + 16 and w.x < px + 16 and py < w.y + 16 and w.y < py + 16 then return false end
  end
  return true
end
local function meeting(px, py) return not free(px, py) end
-- Steps of one pixel towards dx, dy while the place is free, at most dist of them.
local function contact(self, dx, dy, dist)
  for k = 1, math.floor(dist) do
    if not free(self.x + dx, self.y + dy) then return end
    self.x, self.y = self.x + dx, self.y + dy
  end
end
local function outside(self, dx, dy, dist)
  for k = 1, dist do
    if free(self.x, self.y) then return end
    self.x, self.y = self.x + dx, self.y + dy
  end
end
local movers = {}
for i = 0, n - 1 do movers[#movers + 1] = {x = (i * 37) % 780, y = (i * 91) % 280, vx = 1 + i % 3, vy = 0} end
local c0 = os.clock()
local s = 0
for r = 1, 10 do
  for _, self in ipairs(movers) do
    self.vy = self.vy + 0.5
    if free(self.x + self.vx, self.y) then self.x = self.x + self.vx
    else
      if self.vx > 0 then contact(self, 1, 0, self.vx) else contact(self, -1, 0, -self.vx) end
      self.vx = -self.vx
    end
    if free(self.x, self.y + self.vy) then self.y = self.y + self.vy
    else
      if self.vy > 0 then contact(self, 0, 1, self.vy) else contact(self, 0, -1, -self.vy) end
      self.vy = 0
    end
    if meeting(self.x, self.y + 1) then s = s + 1 end
    if not free(self.x, self.y) then outside(self, 0, -1, 32) end
    if self.x < 0 or self.x > 784 then self.vx = -self.vx end
  end
end
print("result=" .. (os.clock() - c0))
