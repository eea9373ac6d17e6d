local n = tonumber(arg[1])
local syl = {[0] = "Ka", "ro", "Mi", "lo", "Tan", "e"}
local names = {}
for i = 0, n - 1 do
  names[i] = syl[(i * 5) % 6] .. syl[(i * 7) % 6] .. syl[(i * 11) % 6] .. tostring((i * 7919) % 997)
end
local c0 = os.clock()
local a, b = {}, {}
for k = 0, n - 1 do a[k] = string.lower(names[k]) end
b[n - 1] = ""
local w = 1
while w < n do
  for lo = 0, n - 1, 2 * w do
    local mid, hi = math.min(lo + w, n), math.min(lo + 2 * w, n)
    local p, q = lo, mid
    for k = lo, hi - 1 do
      if p >= mid then b[k] = a[q] q = q + 1
      elseif q >= hi then b[k] = a[p] p = p + 1
      elseif a[q] < a[p] then b[k] = a[q] q = q + 1
      else b[k] = a[p] p = p + 1 end
    end
  end
  a, b = b, a
  w = w * 2
end
local s = 0
for k = 0, n - 1 do
  if string.find(a[k], "ka", 1, true) == 1 then s = s + 1 end
end
print("result=" .. (os.clock() - c0))
