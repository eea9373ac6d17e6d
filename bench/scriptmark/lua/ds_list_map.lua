-- Lists and maps behind integer ids, as the built-ins give them.
local lists, maps = {}, {}
function ds_list_create() lists[#lists + 1] = {n = 0} return #lists - 1 end
function ds_list_add(id, v) local l = lists[id + 1] l.n = l.n + 1 l[l.n] = v end
function ds_list_find_value(id, i) return lists[id + 1][i + 1] end
function ds_list_destroy(id) lists[id + 1] = false end
function ds_map_create() maps[#maps + 1] = {} return #maps - 1 end
function ds_map_replace(id, k, v) maps[id + 1][k] = v end
function ds_map_find_value(id, k) return maps[id + 1][k] end
function ds_map_destroy(id) maps[id + 1] = false end

local c0 = os.clock()
local l, m, s = ds_list_create(), ds_map_create(), 0
for i = 0, 499999 do ds_list_add(l, i) ds_map_replace(m, i % 1000, i) end
for i = 0, 499999 do s = s + ds_list_find_value(l, i) + ds_map_find_value(m, i % 1000) end
ds_list_destroy(l)
ds_map_destroy(m)
print("result=" .. (os.clock() - c0))
