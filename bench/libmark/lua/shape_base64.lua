local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
  local enc, dec = {}, {}
  for i = 1, 64 do
    enc[i - 1] = string.sub(alphabet, i, i)
    dec[string.byte(alphabet, i)] = i - 1
  end
  local function encode(s)
    local out = {}
    for i = 1, #s, 3 do
      local a, b, c = string.byte(s, i, i + 2)
      local v = a * 65536 + (b or 0) * 256 + (c or 0)
      out[#out + 1] = enc[v >> 18] .. enc[(v >> 12) & 63] .. (b and enc[(v >> 6) & 63] or "=") ..
                      (c and enc[v & 63] or "=")
    end
    return table.concat(out)
  end
  local function decode(s)
    local out = {}
    for i = 1, #s, 4 do
      local a, b, c, d = string.byte(s, i, i + 3)
      local v = dec[a] * 262144 + dec[b] * 4096 + (dec[c] or 0) * 64 + (dec[d] or 0)
      local t = string.char(v >> 16)
      if c ~= 61 then t = t .. string.char((v >> 8) & 255) end
      if d ~= 61 then t = t .. string.char(v & 255) end
      out[#out + 1] = t
    end
    return table.concat(out)
  end
  local k = 0
  for i = 0, n - 1 do
    local t = encode("text number " .. tostring(i))
    k = k + #decode(t)
  end
end
print("result=" .. (os.clock() - c0))
