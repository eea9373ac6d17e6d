local n = tonumber(arg[1])
-- Each state a function of the step and a small number, giving the next state.
local idle, walk, jump
idle = function(a0, a1) if a1 ~= nil and a1 > 3 then return walk end return idle end
walk = function(a0, a1) if a0 % 3 == 0 then return jump end return walk end
jump = function(a0, a1) if a1 ~= nil and a1 == 0 then return idle end return jump end
local c0 = os.clock()
local st, s = idle, 0
for i = 0, n - 1 do
  st = st(i, i % 7)
  if st == jump then s = s + 1 end
end
print("result=" .. (os.clock() - c0))
