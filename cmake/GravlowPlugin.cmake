# Plug-in targets arrive with the product processor.
