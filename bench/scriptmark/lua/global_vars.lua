local c0 = os.clock()
gv = 0
gs = 0
gc = 0
for i = 0, 4999999 do
  gs = gs + i
  gc = gc + 1
  gv = gv + 2
end
print("result=" .. (os.clock() - c0))
