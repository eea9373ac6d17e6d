-- A map of n keys, a list of n reals and a grid of about n cells saved to hex texts of the same layout
-- as the engine's (little-endian words and doubles; the map as "T:KEY:VALUE" entries) and read back.
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local side = math.floor(math.sqrt(n) + 0.5)

local hexOf, byteOf = {}, {}
for b = 0, 255 do
  local h = string.format("%02X", b)
  hexOf[string.char(b)] = h
  byteOf[h] = string.char(b)
end
local function toHex(s) return (s:gsub(".", hexOf)) end
local function fromHex(h) return (h:gsub("%x%x", byteOf)) end

local function writeValues(id, header, values)
  local out = {string.pack("<i4", id)}
  for _, h in ipairs(header) do out[#out + 1] = string.pack("<i4", h) end
  for i = 1, #values do out[#out + 1] = string.pack("<i4d", 0, values[i]) end
  return toHex(table.concat(out))
end

local function readValues(text, headers)
  local bytes = fromHex(text)
  local pos, header = 5, {}
  for h = 1, headers do header[h], pos = string.unpack("<i4", bytes, pos) end
  local count = 1
  for h = 1, headers do count = count * header[h] end
  local values = {}
  for i = 1, count do
    local kind, v
    kind, v, pos = string.unpack("<i4d", bytes, pos)
    values[i] = v
  end
  return header, values
end

local function realHex(v) return (toHex(string.pack(">d", v)):gsub("^(.-)(00)*$", "%1")) end

local function writeMap(map)
  local out = {}
  for k, v in pairs(map) do out[#out + 1] = "1:" .. toHex(k) .. ":" .. realHex(v) end
  return table.concat(out, ",")
end

local function readMap(text)
  local map = {}
  for k, v in text:gmatch("1:(%x*):(%x*)") do
    v = v .. string.rep("0", 16 - #v)
    map[fromHex(k)] = string.unpack(">d", fromHex(v))
  end
  return map
end

local c0 = os.clock()
for run = 1, runs do
  local m, l, g = {}, {}, {}
  for i = 0, n - 1 do
    m["key" .. i] = i * 2
    l[#l + 1] = i * 0.5
  end
  for x = 0, side - 1 do for y = 0, side - 1 do g[#g + 1] = x + y * side end end
  local tm, tl, tg = writeMap(m), writeValues(301, {#l}, l), writeValues(601, {side, side}, g)
  local m2 = readMap(tm)
  local _, l2 = readValues(tl, 1)
  local size, g2 = readValues(tg, 2)
  local count = 0
  for _ in pairs(m2) do count = count + 1 end
  local s = m2["key7"] + count + l2[4] + #l2 + g2[1 + 1 * size[2] + 1] + size[1] + #tm + #tl + #tg
end
print("result=" .. (os.clock() - c0))
