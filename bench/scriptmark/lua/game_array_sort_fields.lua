local n = tonumber(arg[1])
local function record(key, id) return {key, id} end
local function before(p, q, _) return p[1] < q[1] or (p[1] == q[1] and p[2] < q[2]) end
local c0 = os.clock()
local a, b = {}, {}
for k = 0, n - 1 do a[k] = record((k * 7919) % 97, k) end
b[n - 1] = 0
local w = 1
while w < n do
  for lo = 0, n - 1, 2 * w do
    local mid, hi = math.min(lo + w, n), math.min(lo + 2 * w, n)
    local p, q = lo, mid
    for k = lo, hi - 1 do
      if p >= mid then b[k] = a[q] q = q + 1
      elseif q >= hi then b[k] = a[p] p = p + 1
      elseif before(a[q], a[p], 0) then b[k] = a[q] q = q + 1
      else b[k] = a[p] p = p + 1 end
    end
  end
  a, b = b, a
  w = w * 2
end
local s = 0
for k = 0, 9 do s = s + a[k][2] end
print("result=" .. (os.clock() - c0))
