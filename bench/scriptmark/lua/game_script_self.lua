local n = tonumber(arg[1])
local self = {x = 0}
local function scr_move(inst, a)
  inst.x = inst.x + a
  if inst.x > 100 then inst.x = inst.x - 100 end
  return inst.x
end
local c0 = os.clock()
local s = 0
for i = 0, n - 1 do s = s + scr_move(self, i % 7) end
print("result=" .. (os.clock() - c0))
