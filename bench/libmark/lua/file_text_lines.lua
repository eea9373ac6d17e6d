-- A text file written line by line ("i,name<i>,<3i>" and CR LF), read back line by line and each line
-- cut at its commas.
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local path = os.tmpname()
local c0 = os.clock()
for run = 1, runs do
  local f = io.open(path, "wb")
  for i = 0, n - 1 do
    f:write(i .. ",name" .. i .. "," .. i * 3)
    f:write("\r\n")
  end
  f:close()
  f = io.open(path, "rb")
  local t = 0
  for line in f:lines() do
    line = line:gsub("\r$", "")
    local p = line:find(",", 1, true)
    t = t + tonumber(line:sub(1, p - 1))
    line = line:sub(p + 1)
    p = line:find(",", 1, true)
    t = t + #line:sub(1, p - 1)
    t = t + tonumber(line:sub(p + 1))
  end
  f:close()
  os.remove(path)
end
print("result=" .. (os.clock() - c0))
