# Which score plays as which soundtrack. Resource names are the scenes' display names; scenes
# that borrow another scene's music have no line of their own.
jubrix_soundtrack(promotion-celebration "Promotion celebration" m4a)
