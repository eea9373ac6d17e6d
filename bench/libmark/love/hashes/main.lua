-- LÖVE's digests and base64 decoding of the sizes bench/libmark/Hashes.cpp times (best of 3):
--   love bench/libmark/love/hashes
local function best(f)
  local b = math.huge
  for _ = 1, 3 do
    local c0 = love.timer.getTime()
    f()
    b = math.min(b, love.timer.getTime() - c0)
  end
  return b * 1000
end
local data = love.data.newByteData(string.rep("a", 10000000))
local sha1 = best(function() love.data.hash("sha1", data) end)
local md5 = best(function() love.data.hash("md5", data) end)
local text = love.data.encode("string", "base64", string.rep("a", 40000000))
local decode = best(function() love.data.decode("data", "base64", text) end)
print(string.format("sha1 of 10 MB: %.2f ms; md5 of 10 MB: %.2f ms; base64 decode of %d characters: %.2f ms",
                    sha1, md5, #text, decode))
love.event.quit()
