local n = tonumber(arg[1])
local objects = 100
local G = {
  lengthdir_x = function(l, d) return l * math.cos(math.rad(d)) end,
  lengthdir_y = function(l, d) return -l * math.sin(math.rad(d)) end,
  c_white = 16777215, vk_left = 37,
}
for k = 0, objects - 1 do G["__newobject" .. k] = k end
local mt = {__index = G}
local texts = {}
for i = 0, n - 1 do
  texts[i + 1] = "hp = " .. (100 + i % 97) .. "; maxhp = hp * 2; dir = " .. (i % 360) ..
    "; sx = lengthdir_x(4, dir); sy = lengthdir_y(4, dir); tint = c_white; tag = \"enemy\"; kind = __newobject" ..
    (i % objects) .. "; if hp > 150 then maxhp = maxhp + vk_left end"
end
local c0 = os.clock()
local instances = {}
for i = 1, n do
  local env = setmetatable({}, mt)
  local chunk = assert(load(texts[i], "=creation", "t", env))
  chunk()
  instances[i] = env
end
print("result=" .. (os.clock() - c0))
