-- A* on a side x side grid with walls, 4 neighbours, a binary heap as the open set (equal f: any order).
local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local side = math.floor(math.sqrt(n) + 0.5)
local c0 = os.clock()
for run = 1, runs do
  local wall, g, closed = {}, {}, {}
  for y = 0, side - 1 do
    for x = 0, side - 1 do
      local c = x + y * side
      wall[c] = ((x * 7 + y * 13) % 11 == 0) and x > 0 and y > 0
      g[c] = -1
      closed[c] = false
    end
  end
  local heap, prio, hn = {}, {}, 0
  local function push(v, p)
    hn = hn + 1
    local i = hn
    while i > 1 do
      local parent = i // 2
      if prio[parent] <= p then break end
      heap[i], prio[i] = heap[parent], prio[parent]
      i = parent
    end
    heap[i], prio[i] = v, p
  end
  local function pop()
    local top = heap[1]
    local v, p = heap[hn], prio[hn]
    heap[hn], prio[hn] = nil, nil
    hn = hn - 1
    local i = 1
    while true do
      local l = i * 2
      if l > hn then break end
      if l + 1 <= hn and prio[l + 1] < prio[l] then l = l + 1 end
      if prio[l] >= p then break end
      heap[i], prio[i] = heap[l], prio[l]
      i = l
    end
    if hn > 0 then heap[i], prio[i] = v, p end
    return top
  end
  local goal = (side - 1) + (side - 1) * side
  g[0] = 0
  push(0, 0)
  local found = -1
  while hn > 0 do
    local c = pop()
    if c == goal then found = g[c] break end
    if not closed[c] then
      closed[c] = true
      local cx, cy = c % side, c // side
      for k = 0, 3 do
        local nx, ny = cx, cy
        if k == 0 then nx = cx + 1 elseif k == 1 then nx = cx - 1 elseif k == 2 then ny = cy + 1 else ny = cy - 1 end
        if nx >= 0 and ny >= 0 and nx < side and ny < side then
          local nc = nx + ny * side
          if not wall[nc] then
            local ng = g[c] + 1
            if g[nc] < 0 or ng < g[nc] then
              g[nc] = ng
              push(nc, ng + (side - 1 - nx) + (side - 1 - ny))
            end
          end
        end
      end
    end
  end
end
print("result=" .. (os.clock() - c0))
