local function step(self)
  self.x = self.x + self.vx
  self.y = self.y + self.vy
  self.vy = self.vy + 0.5
  if self.y > 600 then self.vy = self.vy * -0.85 self.y = 600 end
  if self.x > 800 then self.vx = -self.vx self.x = 800
  elseif self.x < 0 then self.vx = -self.vx self.x = 0 end
end
local bunnies = {}
for k = 1, 100000 do
  bunnies[k] = {x = k % 800, y = (k * 7) % 600, vx = (k % 9) - 4, vy = 0}
end
local c0 = os.clock()
for f = 1, 10 do
  for k = 1, #bunnies do step(bunnies[k]) end
end
print("result=" .. (os.clock() - c0))
