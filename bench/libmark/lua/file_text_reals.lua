-- Reals written as "%g " ten to a line (CR LF), read back a line at a time, each word made a number,
-- and summed.
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local path = os.tmpname()
local c0 = os.clock()
for run = 1, runs do
  local f = io.open(path, "wb")
  for i = 0, n - 1 do
    f:write(string.format("%g ", (i * 37) % 1000 + (i % 2) * 0.5))
    if i % 10 == 9 then f:write("\r\n") end
  end
  f:close()
  f = io.open(path, "rb")
  local t = 0
  for line in f:lines() do
    for word in line:gmatch("%S+") do t = t + tonumber(word) end
  end
  f:close()
  os.remove(path)
end
print("result=" .. (os.clock() - c0))
