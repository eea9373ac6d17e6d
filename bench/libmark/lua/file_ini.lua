-- Settings kept as sections of keys, saved as an ini text ("[section]" and "key=value" lines), loaded
-- back by parsing the lines, and every key read.
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local path = os.tmpname()

local function newIni() return {order = {}, sections = {}} end

local function set(ini, section, key, value)
  local s = ini.sections[section]
  if not s then
    s = {keys = {}, values = {}}
    ini.sections[section] = s
    ini.order[#ini.order + 1] = section
  end
  if s.values[key] == nil then s.keys[#s.keys + 1] = key end
  s.values[key] = value
end

local function get(ini, section, key, default)
  local s = ini.sections[section]
  local v = s and s.values[key]
  if v == nil then return default end
  return v
end

local function save(ini, name)
  local out = {}
  for _, section in ipairs(ini.order) do
    out[#out + 1] = "[" .. section .. "]\r\n"
    local s = ini.sections[section]
    for _, key in ipairs(s.keys) do out[#out + 1] = key .. "=" .. s.values[key] .. "\r\n" end
  end
  local f = io.open(name, "wb")
  f:write(table.concat(out))
  f:close()
end

local function load(name)
  local ini, section = newIni(), nil
  local f = io.open(name, "rb")
  if not f then return ini end
  for line in f:lines() do
    line = line:gsub("\r$", "")
    local s = line:match("^%[(.-)%]$")
    if s then
      section = s
    elseif section then
      local key, value = line:match("^([^=]+)=(.*)$")
      if key then set(ini, section, key, value) end
    end
  end
  f:close()
  return ini
end

local c0 = os.clock()
for run = 1, runs do
  local ini = load(path)
  for s = 0, math.floor(n / 10) - 1 do
    local sec = "section" .. s
    for k = 0, 8 do set(ini, sec, "key" .. k, string.format("%f", s * 10 + k)) end
    set(ini, sec, "name", "player" .. s)
  end
  save(ini, path)
  ini = load(path)
  local t = 0
  for s = 0, math.floor(n / 10) - 1 do
    local sec = "section" .. s
    for k = 0, 8 do t = t + tonumber(get(ini, sec, "key" .. k, "0")) end
    t = t + #get(ini, sec, "name", "")
  end
  os.remove(path)
end
print("result=" .. (os.clock() - c0))
