local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local parts = {}
  for i = 0, n - 1 do
    parts[#parts + 1] = string.pack("<B", i % 256)
    parts[#parts + 1] = string.pack("<f", i * 0.5)
    parts[#parts + 1] = string.pack("z", "t" .. tostring(i % 100))
  end
  local b = table.concat(parts)
  local s, at, v = 0, 1, nil
  for i = 0, n - 1 do
    v, at = string.unpack("<B", b, at)
    s = s + v
    v, at = string.unpack("<f", b, at)
    s = s + v
    v, at = string.unpack("z", b, at)
    s = s + #v
  end
end
print("result=" .. (os.clock() - c0))
