local n = tonumber(arg[1])
local atan2 = math.atan2 or math.atan
local rad, deg, sin, cos = math.rad, math.deg, math.sin, math.cos
-- Degrees counter-clockwise with y down, as the engine measures them.
local function point_direction(x1, y1, x2, y2)
  local d = deg(atan2(y1 - y2, x2 - x1))
  if d < 0 then d = d + 360 end
  return d
end
local function angle_difference(a, b) return ((a - b + 540) % 360) - 180 end
local function clamp(v, lo, hi) if v < lo then return lo elseif v > hi then return hi end return v end
local function lerp(a, b, t) return a + (b - a) * t end
local list = {}
for i = 0, n - 1 do list[#list + 1] = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, image_angle = 0} end
local c0 = os.clock()
local s = 0
for r = 1, 10 do
  for _, self in ipairs(list) do
    local d = point_direction(self.x, self.y, 400, 300)
    local t = angle_difference(d, self.image_angle)
    self.image_angle = self.image_angle + clamp(t, -5, 5)
    self.spd = lerp(self.vx, 4, 0.1)
    self.x = self.x + self.spd * cos(rad(self.image_angle))
    self.y = self.y - self.spd * sin(rad(self.image_angle))
    s = s + sin(rad(self.image_angle)) + cos(rad(self.image_angle))
  end
end
print("result=" .. (os.clock() - c0))
