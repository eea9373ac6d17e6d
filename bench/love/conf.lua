-- The benchmark's configuration: no vsync, no audio, and no window for a mode that asks for none
-- (`window = false` in its table), so that mode's frames are its own work only.
local function modeName()
  for i = 1, #arg do
    local a = arg[i]
    if a:sub(1, 1) ~= "-" and i > 1 and not a:find("[/\\]") and not a:find("%.love$") then return a end
  end
end

function love.conf(t)
  t.identity = "bunnymark"
  t.modules.audio = false
  t.modules.sound = false
  t.window.vsync = 0
  t.window.width = 800
  t.window.height = 600
  local name = modeName()
  local chunk = name and love.filesystem.load("modes/" .. name .. ".lua")
  local mode = chunk and chunk()
  if mode and mode.window == false then t.window = false end
end
