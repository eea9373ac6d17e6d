local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local K, S = {}, {}
  for i = 0, 63 do K[i] = math.floor(math.abs(math.sin(i + 1)) * 2 ^ 32) & 0xFFFFFFFF end
  local shifts = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}}
  for i = 0, 63 do S[i] = shifts[i // 16 + 1][i % 4 + 1] end
  local function md5(msg)
    local len = #msg
    msg = msg .. "\128" .. string.rep("\0", (55 - len) % 64) .. string.pack("<I8", len * 8)
    local a0, b0, c0, d0 = 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476
    for chunk = 1, #msg, 64 do
      local M = {string.unpack("<I4I4I4I4I4I4I4I4I4I4I4I4I4I4I4I4", msg, chunk)}
      local A, B, C, D = a0, b0, c0, d0
      for i = 0, 63 do
        local F, g
        if i < 16 then F, g = (B & C) | (~B & D), i
        elseif i < 32 then F, g = (D & B) | (~D & C), (5 * i + 1) % 16
        elseif i < 48 then F, g = B ~ C ~ D, (3 * i + 5) % 16
        else F, g = C ~ (B | ~D), (7 * i) % 16 end
        F = (F + A + K[i] + M[g + 1]) & 0xFFFFFFFF
        A, D, C = D, C, B
        local s = S[i]
        B = (B + (((F << s) | (F >> (32 - s))) & 0xFFFFFFFF)) & 0xFFFFFFFF
      end
      a0, b0 = (a0 + A) & 0xFFFFFFFF, (b0 + B) & 0xFFFFFFFF
      c0, d0 = (c0 + C) & 0xFFFFFFFF, (d0 + D) & 0xFFFFFFFF
    end
    return (string.gsub(string.pack("<I4I4I4I4", a0, b0, c0, d0), ".",
                        function(c) return string.format("%02x", string.byte(c)) end))
  end
  local k = 0
  for i = 0, n - 1 do k = k + #md5("text number " .. tostring(i)) end
end
print("result=" .. (os.clock() - c0))
